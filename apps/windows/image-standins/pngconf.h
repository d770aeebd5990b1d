// Windows build only: everything the stand-in PNG interface needs is in png.h.
#pragma once
