#pragma once
// Where the game's data (the files of content/) is read from. An installed
// game finds it beside its executable: <prefix>/share/parking/content for
// <prefix>/bin/parking (the path between the two is a build setting). A
// build run in place, where no such folder is beside it, reads the source
// tree's content/.
#include <string>

namespace scenes {

const std::string& content_dir();

}  // namespace scenes
