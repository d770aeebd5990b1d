#pragma once

#include "Shared/vst3/QiroFx/VectorClones.h"

// The denoiser's hot per-bin functions take the frame's processor-specific clones.
#define DENOISE_VECTOR_CLONES QIRO_VECTOR_CLONES
