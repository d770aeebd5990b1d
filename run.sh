#!/usr/bin/env bash
# The main job: set up, build the plug-ins, the stand-alone program and the renderer, then
# render the built-in demo so you can hear what the product does.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
"$ROOT/scripts/setup.sh"

configure release
build release AmbrelDenoiseVarn_VST3 AmbrelDenoiseVarn_LV2 AmbrelDenoiseVarn_Standalone varn-render

demo="$ROOT/build/demo"
mkdir -p "$demo"
"$ROOT/build/release/tools/varn-render" --demo "$demo"

art="$ROOT/build/release/apps/AmbrelDenoiseVarn_artefacts/Release"
echo
echo "Demo, noisy:     $demo/demo-bells-noisy.wav"
echo "Demo, denoised:  $demo/demo-bells-denoised.wav"
echo "Renderer:        $ROOT/build/release/tools/varn-render  (--help for its options)"
echo "VST3 bundle:     $art/VST3/Ambrel Denoise Varn.vst3"
echo "LV2 bundle:      $art/LV2/Ambrel Denoise Varn.lv2"
echo "Stand-alone:     $art/Standalone/Ambrel Denoise Varn"
