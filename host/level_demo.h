// The demo's game level (level_demo.cpp): a real level read from the game's
// files, drawn through the driver at a spawn point and saved as a PNG, with
// its counters, its GL calls per frame beside the hand-written renderer's,
// and the time of the level's texture load.
#pragma once
#include <string>

namespace QX3D {
class IDriver;
}

// Renders level `name` (e.g. "oa_dm3") from the game folder
// (QXHOST::defaultGameFolder()) through `driver` into a 640 x 480 pixel
// buffer and saves it at `pngPath`; 0 on success, 1 when the level or the
// display is missing.
int runLevelDemo(QX3D::IDriver& driver, const std::string& name, const std::string& pngPath);
