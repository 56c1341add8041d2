#pragma once
// Registers the item-tracking resources (icons) once.
namespace MatterTrackResources {
void init();
}
