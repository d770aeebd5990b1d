// What the tests of the preview's generated sounds share: a stand-in for the part of an audio
// context that makes buffers, and the drum loop's pinned digests.
const crypto = require("node:crypto");

// The rate and planar 32-bit buffers of an audio context.
function fakeContext(rate) {
    return {
        sampleRate: rate,
        createBuffer(channels, length, sampleRate) {
            const data = Array.from({ length: channels }, () => new Float32Array(length));
            return { numberOfChannels: channels, length, sampleRate, getChannelData: (c) => data[c] };
        },
    };
}

function digest(buffer) {
    const h = crypto.createHash("sha256");
    for (let c = 0; c < buffer.numberOfChannels; c++) h.update(Buffer.from(buffer.getChannelData(c).buffer));
    return h.digest("hex");
}

function rmsDb(x) {
    let sum = 0;
    for (const v of x) sum += v * v;
    return 10 * Math.log10(sum / x.length);
}

// Pinned: the loop must come out the same on every build and page load at a given rate.
const DRUM_DIGESTS = {
    44100: "4fb3fd080e7d39bbf8417cd7fb1168d66ac21c6b1a0e06be6391f1c8cb69da8f",
    48000: "0806e370ba720e0c5a4d44ecc63b7b3d8d5151f89186e19545d93bb9f1d43944",
    96000: "1a8b0b74459264c6b947ee1c7008f7c4754c8d45589e9f6a4a092e7e905898ef",
};

module.exports = { fakeContext, digest, rmsDb, DRUM_DIGESTS };
