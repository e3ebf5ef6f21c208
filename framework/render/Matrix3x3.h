#pragma once
// The affine matrix lives with the geometry (polygons transform by it); the
// renderer and the scene graph reach it under this name too.
#include "framework/core/Matrix3x3.h"
