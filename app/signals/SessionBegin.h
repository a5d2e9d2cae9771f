#pragma once

namespace ql {

// Signal payload: a server session began. FirstSession is the mark of the
// first login on this installation, which the session clears right after.
struct SessionBegin {
    bool FirstSession = false;
};

}  // namespace ql
