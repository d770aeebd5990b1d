// The denoiser's script twin for the browser preview; until it lands the face runs without one.
/* exported ambrelDenoiseMath, ambrelDenoiseWorklet */
function ambrelDenoiseMath() {
    "use strict";
    return {};
}
function ambrelDenoiseWorklet() {
    "use strict";
}
