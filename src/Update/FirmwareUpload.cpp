/*
 * Turns the layer's firmware answers and upload states into the program's own enums, and routes
 * state callbacks to handlers by token. add() stores a handler under a number, dispatch() looks it
 * up and runs it, and remove() takes it out. One lock guards the map and is not held while a
 * handler runs; a second one in each entry orders calls against removal.
 */
#include "FirmwareUpload.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

FirmwareCatalogueAnswer withoutPackage(int status)
{
    return status == kFirmwareQueryRefused ? FirmwareCatalogueAnswer::NotFound
                                           : FirmwareCatalogueAnswer::NotReachable;
}

} // namespace

FirmwareCatalogueAnswer firmwareCatalogueAnswer(const ZSDK_FirmwareVersionInfo& info, bool answered)
{
    // An answered query with an empty address falls through to the status: 2 gives NotFound, while
    // the preset 8 or another value gives NotReachable.
    return answered && !info.url.empty() ? FirmwareCatalogueAnswer::Available : withoutPackage(info.status);
}

FirmwareUploadStage firmwareUploadStage(ZSDK_FirmwareStates state)
{
    switch (state) {
    case UPLOADING:
        return FirmwareUploadStage::Uploading;
    case UPGRADING:
        return FirmwareUploadStage::Upgrading;
    case REBOOTING:
        return FirmwareUploadStage::Rebooting;
    case UPGRADE_FINISHED:
        return FirmwareUploadStage::Finished;
    default:
        return FirmwareUploadStage::Failed;
    }
}

namespace {

struct Entry
{
    explicit Entry(FirmwareUploadRegistry::Handler h)
        : handler(std::make_shared<FirmwareUploadRegistry::Handler>(std::move(h)))
    {}
    // Recursive: a handler that removes itself holds it already.
    std::recursive_mutex callMutex;
    // Emptied at removal, under callMutex. A running call holds a reference of its own, so that a
    // handler removing itself is not destroyed while it runs.
    std::shared_ptr<FirmwareUploadRegistry::Handler> handler;
};

struct Registry
{
    std::mutex mutex;
    std::uintptr_t lastToken = 0; // tokens are never used twice
    std::map<std::uintptr_t, std::shared_ptr<Entry>> entries;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Lookup and erasure share one lock, so of two removals of a token only one gets the entry. The
// returned reference keeps the entry alive after it has left the map.
std::shared_ptr<Entry> find(std::uintptr_t token, bool erase)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.entries.find(token);
    if (found == r.entries.end())
        return nullptr;
    std::shared_ptr<Entry> entry = found->second;
    if (erase)
        r.entries.erase(found);
    return entry;
}

} // namespace

void* FirmwareUploadRegistry::add(Handler handler)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Counting starts at 1, so a null user data never matches a handler.
    const std::uintptr_t token = ++r.lastToken;
    r.entries.emplace(token, std::make_shared<Entry>(std::move(handler)));
    return reinterpret_cast<void*>(token);
}

void FirmwareUploadRegistry::remove(void* token)
{
    // Leaving the map comes first: new dispatches find nothing, and only calls that already hold
    // the entry remain to be waited for.
    const std::shared_ptr<Entry> entry = find(reinterpret_cast<std::uintptr_t>(token), true);
    if (!entry)
        return;
    // Declared outside the locked block so that this reference to the handler is released after
    // the lock.
    std::shared_ptr<Handler> gone;
    {
        // Waits for a call running on another thread.
        std::lock_guard<std::recursive_mutex> lock(entry->callMutex);
        gone.swap(entry->handler);
    }
}

void FirmwareUploadRegistry::dispatch(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result,
                                      void* userData)
{
    const std::shared_ptr<Entry> entry = find(reinterpret_cast<std::uintptr_t>(userData), false);
    if (!entry)
        return;
    std::lock_guard<std::recursive_mutex> lock(entry->callMutex);
    // Null when a removal won the lock between the lookup and this call.
    const std::shared_ptr<Handler> handler = entry->handler;
    if (handler && *handler)
        (*handler)(state, progress, result);
}
