// How a ball's drawn orientation follows its motion. Purely visual: nothing here feeds back into
// the physics.
#pragma once

#include "engine/vector_math.h"

// Turns the orientation (a direction of length `radius` plus 1.0) by a roll of (dx, dy) on a ball
// of that radius: about z by dx / radius, then about x by dy / radius.
void RotateByRolling(Vector4& orientation, float radius, float dx, float dy);
