// Debian's RetroArch with the core shows a scene from a state of our front end as our front end
// does (core/retroarch_run.h).
#include <gtest/gtest.h>

#include "core/retroarch_run.h"

namespace tarvo::testing {
namespace {

TEST(RetroArchEndToEnd, shows_a_scene_from_a_saved_state_as_our_front_end_does) {
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "RetroArch cannot load a core built with the sanitizers; the plain build runs this test";
#endif
    TempFolder home;
    showsSceneFromSavedState(home, "");
}

}  // namespace
}  // namespace tarvo::testing
