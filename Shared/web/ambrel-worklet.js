// The preview's script frame; until it lands the face runs without a preview sound.
/* exported ambrelWorkletBase */
function ambrelWorkletBase() {
    "use strict";
    return {};
}
