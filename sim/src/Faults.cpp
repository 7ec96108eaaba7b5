/*
 * Holds the faults that a test has asked for and hands them out as operations run. A JSON document
 * enters through apply(), which checks it and stores it with the setters; toJson() shows the
 * present table under the same keys. Operation faults are used up by take() and takeUnanswered(),
 * while the stream, restart and silent settings stay until they are replaced or cleared. One mutex
 * guards the whole table, and readers get copies, so a caller never holds a reference into it.
 */
#include "zsim/Faults.h"

#include <stdexcept>

namespace zsim {

void FaultTable::setOperation(const std::string& op, const OperationFault& fault, const FaultStage& stage)
{
    std::lock_guard lock(mutex_);
    // Replaces an earlier fault for the same operation whole, including what was left of its
    // count.
    operations_[op] = {fault, stage};
}

void FaultTable::setStream(const StreamFault& fault)
{
    std::lock_guard lock(mutex_);
    stream_ = fault;
}

void FaultTable::setRestart(const RestartFault& fault)
{
    std::lock_guard lock(mutex_);
    restart_ = fault;
}

void FaultTable::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void FaultTable::clear()
{
    std::lock_guard lock(mutex_);
    silent_ = false;
    operations_.clear();
    stream_ = StreamFault{};
    restart_ = RestartFault{};
}

RestartFault FaultTable::restart() const
{
    std::lock_guard lock(mutex_);
    return restart_;
}

// Hands out the fault for one use of op. An unanswered fault is neither returned nor counted here,
// as it belongs to takeUnanswered(); stage is written only when a fault is returned.
std::optional<OperationFault> FaultTable::take(const std::string& op, FaultStage* stage)
{
    std::lock_guard lock(mutex_);
    auto found = operations_.find(op);
    if (found == operations_.end() || found->second.first.unanswered)
        return std::nullopt;
    // Copied before the count changes, because the erase below destroys the entry.
    const OperationFault fault = found->second.first;
    if (stage)
        *stage = found->second.second;
    // A count of 2 serves two calls, and the second erases the entry. A negative count is never
    // lowered, so such a fault lasts until it is replaced or cleared.
    if (found->second.first.count > 0 && --found->second.first.count == 0)
        operations_.erase(found);
    return fault;
}

// The counterpart of take(): it uses up only faults marked unanswered, with the same counting.
bool FaultTable::takeUnanswered(const std::string& op)
{
    std::lock_guard lock(mutex_);
    auto found = operations_.find(op);
    if (found == operations_.end() || !found->second.first.unanswered)
        return false;
    if (found->second.first.count > 0 && --found->second.first.count == 0)
        operations_.erase(found);
    return true;
}

bool FaultTable::silent() const
{
    std::lock_guard lock(mutex_);
    return silent_;
}

StreamFault FaultTable::stream() const
{
    std::lock_guard lock(mutex_);
    return stream_;
}

nlohmann::json FaultTable::toJson() const
{
    std::lock_guard lock(mutex_);
    nlohmann::json operations = nlohmann::json::object();
    for (const auto& [op, entry] : operations_) {
        const auto& [fault, stage] = entry;
        // The count shown is what is left, not what was first set.
        nlohmann::json shown{{"delayMs", fault.delayMs}, {"count", fault.count}};
        if (fault.vendorError)
            shown["vendorError"] = *fault.vendorError;
        // Optional keys are left out when unset; apply() fills in the same defaults for them, such
        // as -1 here.
        if (stage.afterFrames >= 0)
            shown["afterFrames"] = stage.afterFrames;
        if (!stage.atState.empty())
            shown["atState"] = stage.atState;
        if (stage.silent)
            shown["silent"] = true;
        if (fault.unanswered)
            shown["unanswered"] = true;
        operations[op] = shown;
    }
    return {{"operations", operations},
            {"stream",
             {{"cutAfterFrames", stream_.cutAfterFrames},
              {"corruptEvery", stream_.corruptEvery},
              {"silentChannels", stream_.silentChannels}}},
            {"restart", {{"neverBack", restart_.neverBack}, {"startingSeconds", restart_.startingSeconds}}},
            {"silent", silent_}};
}

// Merges the document into the table: operations are replaced by name, and sections that are
// absent keep their settings. It takes no lock itself, because each setter locks the mutex.
void FaultTable::apply(const nlohmann::json& document)
{
    if (!document.is_object())
        throw std::runtime_error("faults must be a JSON object");
    try {
        const nlohmann::json operations = document.value("operations", nlohmann::json::object());
        for (const auto& [op, entry] : operations.items()) {
            OperationFault fault;
            fault.delayMs = entry.value("delayMs", 0);
            fault.count = entry.value("count", -1);
            if (entry.contains("vendorError"))
                fault.vendorError = entry["vendorError"].get<int>();
            fault.unanswered = entry.value("unanswered", false);
            FaultStage stage;
            stage.afterFrames = entry.value("afterFrames", -1);
            stage.atState = entry.value("atState", "");
            stage.silent = entry.value("silent", false);
            // A count of 0 would mean a fault that never fires, so it is refused; -1 means no
            // limit. A silent stage needs a state to apply at.
            if (fault.delayMs < 0 || fault.delayMs > 600000 || fault.count == 0 || stage.afterFrames < -1 ||
                (stage.silent && stage.atState.empty()))
                throw std::runtime_error("bad fault for " + op);
            setOperation(op, fault, stage);
        }
        if (document.contains("stream")) {
            const auto& entry = document["stream"];
            StreamFault fault;
            fault.cutAfterFrames = entry.value("cutAfterFrames", -1);
            fault.corruptEvery = entry.value("corruptEvery", 0);
            fault.silentChannels = entry.value("silentChannels", std::vector<int>{});
            if (fault.corruptEvery < 0)
                throw std::runtime_error("bad stream fault");
            setStream(fault);
        }
        if (document.contains("restart")) {
            const auto& entry = document["restart"];
            RestartFault fault;
            fault.neverBack = entry.value("neverBack", false);
            fault.startingSeconds = entry.value("startingSeconds", -1.0);
            if (fault.startingSeconds > 600)
                throw std::runtime_error("bad restart fault");
            setRestart(fault);
        }
        if (document.contains("silent"))
            setSilent(document["silent"].get<bool>());
    } catch (const nlohmann::json::exception& error) {
        // Reached for values of the wrong type, such as text in delayMs. Callers therefore see
        // std::runtime_error for these as well as for the range checks above.
        throw std::runtime_error(std::string("bad fault document: ") + error.what());
    }
}

} // namespace zsim
