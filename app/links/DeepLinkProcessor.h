#pragma once

#include <memory>

#include "app/links/DeepLink.h"

namespace ql {

class IAppCommand;
class IAppCommandScheduler;

// Turns a link into the app command its path and query name, by a fixed
// route table, and hands the command over: immediate commands straight to
// the executor registered under IAppCommandExecutor, all others to the
// scheduler's queue. Paths compare exactly and case-sensitively; a
// parameter is present when its key is (an empty value counts) and true
// when its value is exactly "true".
//
// Links are written by anyone, so a route refuses what a stranger could
// abuse rather than pass it on: a web page on a host that is not one of the
// product's, a sign-in response this client did not ask for, a judge id
// that is not an object id, a marketplace tab that does not exist (each
// gives nothing and one warning). A promo code from a link is marked for
// confirmation before it is redeemed.
//
// Threading: main thread, like the scheduler it feeds.
class DeepLinkProcessor {
public:
    // The scheduler commands go to; when none is installed, the scheduler
    // module's instance.
    static std::shared_ptr<IAppCommandScheduler> Scheduler();
    static void SetScheduler(std::shared_ptr<IAppCommandScheduler> scheduler);

    // The link's command, none when its path is not in the table or no row
    // of the path holds. Never throws for any link.
    static std::shared_ptr<IAppCommand> ParseCommand(const DeepLink& link);
    // Returns the command once handed over; none (the command dropped) when
    // there is no scheduler.
    static std::shared_ptr<IAppCommand> ExecuteCommand(std::shared_ptr<IAppCommand> command);
    // ParseCommand, then ExecuteCommand of what came out.
    static std::shared_ptr<IAppCommand> Process(const DeepLink& link);
};

}  // namespace ql
