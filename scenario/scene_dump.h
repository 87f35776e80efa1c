#pragma once
// Text views of a running game, for people and for comparisons.
//
// dump_scene: the tree of the loaded scene, one object a line, indented by
// depth: its name, its tag when it has one, whether it is inactive, and its
// components; a button, toggle or slider also shows the operations it is
// bound to ("Button -> UIController.Retry").
//
// describe_state: everything a replay must reproduce (scene, frame count,
// clocks, flags, settings, every object's activity and pose, rigid body
// motion, widget values and texts, audio play state, the diagnostic log),
// with numbers written exactly, so two runs compare as texts.
#include <string>

#include "host/host.h"

namespace scenario {

std::string dump_scene(const eng::Runtime& rt);
std::string describe_state(host::Host& game);

}  // namespace scenario
