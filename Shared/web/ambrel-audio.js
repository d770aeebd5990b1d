// The browser preview's host; until it lands the face runs without a preview sound.
(function () {
    "use strict";
    window.Ambrel = window.Ambrel || {};
})();
