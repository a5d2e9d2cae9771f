#pragma once

namespace ql {

// Signal payload: the goals head-up widget was tapped.
struct GoalsHudHeadTapped {};

}  // namespace ql
