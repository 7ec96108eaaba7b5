#pragma once

// The test build's check that the GUI thread never calls the layer once the client runs: the
// test executables are linked with every exported ZSDK_ function wrapped (wrap_layer_calls.py),
// and each wrapper tells this record of its call before it makes it.

#include <string>
#include <vector>

namespace GuiThreadLayerCalls {

// From now on the calling thread is the GUI thread whose layer calls are recorded; the record
// starts empty. The start-up's ZSDK_init and ZSDK_InitCloud and the close's ZSDK_cleanup are
// not recorded.
void watch();
// No thread is watched any more.
void unwatch();
// The names of the calls recorded so far, each with the number of its calls ("ZSDK_x x2").
std::vector<std::string> recorded();
// The record's text for a failure: the calls, or "none".
std::string describe();

// Called by the wrappers.
void note(const char* name);

// The test's own calls on the GUI thread (its set-up of the layer, a device changed behind the
// client's back) are not the client's: none is recorded while one of these lives.
class TestOwnCalls
{
public:
    TestOwnCalls();
    ~TestOwnCalls();
    TestOwnCalls(const TestOwnCalls&) = delete;
    TestOwnCalls& operator=(const TestOwnCalls&) = delete;
};

} // namespace GuiThreadLayerCalls
