// Exported person-database functions. The device's lists are copied into the caller's
// arrays, at most the page size of entries.
#include "integrator/SdkIntegrator.h"

#include <algorithm>

using zsdk::SdkIntegrator;

namespace {

SdkIntegrator& integrator()
{
    return SdkIntegrator::instance();
}

// An output array may be null only when it is to hold nothing.
template <typename T>
ZSDK_Error requireArray(const T* array, int32_t capacity, const int32_t* count = nullptr,
                        bool countNeeded = false)
{
    // Asked for by the paged calls: without a place for the count, the caller could not tell how
    // many entries of its array were filled.
    if (countNeeded && !count) {
        return ZSDK_ERR_BAD_ARGUMENT;
    }
    // A null array with a capacity of 20 is a bad argument, while a null array with a capacity of
    // 0 or -1 passes, because copyOut then writes nothing.
    return !array && capacity > 0 ? ZSDK_ERR_BAD_ARGUMENT : ZSDK_OK;
}

// Copies at most capacity entries; answers the number copied.
template <typename T, typename Copy> int32_t copyOut(const std::vector<T>& from, int32_t capacity, Copy copy)
{
    // A negative capacity is raised to 0 before the cast, since -1 as a size_t would be a huge
    // limit. With 12 entries and a capacity of 10, n is 10; with 3 entries it is 3.
    const std::size_t n = std::min(from.size(), static_cast<std::size_t>(std::max(capacity, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        copy(i, from[i]);
    }
    return static_cast<int32_t>(n);
}

} // namespace

int32_t ZSDK_STD_getPersonsCount(ZSDK_LoginId id, ZSDK_Result* result, int32_t personType)
{
    // The backend answers with a record, not a bool, so onPersonDevice is also given a lambda that
    // makes an empty answer without a backend. No argument needs a check, hence ZSDK_OK.
    const StdCountAnswer answer = integrator().onPersonDevice<StdCountAnswer>(
        id, result, ZSDK_OK,
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.STD_getPersonsCount(r, personType); },
        [] { return StdCountAnswer{}; });
    // Just the number is returned; whether the call succeeded has to be read from result.
    return answer.count;
}

ZSDK_STD_Reply ZSDK_STD_getPersons(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person* persons,
                                   int32_t* count, int32_t personType, int32_t pageNumber, int32_t pageSize,
                                   int32_t withPhoto)
{
    // Lives outside the lambda and starts at 0, so the count reported below is 0 when the backend
    // is not reached.
    int32_t copied = 0;
    const ZSDK_STD_Reply reply = integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, requireArray(persons, pageSize, count, true),
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            // pageSize is both the page asked of the device and the size of the caller's array.
            // The answer may still hold more entries, so copyOut limits it again.
            const StdPersonsAnswer answer = b.STD_getPersons(r, personType, pageNumber, pageSize, withPhoto);
            // Writes three named fields per entry; anything else in the caller's entry keeps its
            // old value, as do the entries past the copied ones.
            copied = copyOut(answer.persons, pageSize, [&](std::size_t i, const ZSDK_STD_Person& p) {
                persons[i].id = p.id;
                persons[i].PersonType = p.PersonType;
                persons[i].PersonInfo = p.PersonInfo;
            });
            return answer.reply;
        },
        [] { return ZSDK_STD_Reply{}; });
    // Runs after a refusal too. A null count is refused by requireArray but still gets this far,
    // so it must be tested again before the write.
    if (count) {
        *count = copied;
    }
    return reply;
}

ZSDK_STD_Reply ZSDK_STD_getPersonDetails(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person* person,
                                         int32_t personType, std::string personId, int32_t withPhoto)
{
    return integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, zsdk::requirePointers(ZSDK_ERR_BAD_ARGUMENT, person),
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            // personId is moved out of the parameter, so this lambda is good for one run. The
            // answer is not const, so that its person can be moved to the caller in turn.
            StdPersonAnswer answer = b.STD_getPersonDetails(r, personType, std::move(personId), withPhoto);
            *person = std::move(answer.person);
            return answer.reply;
        },
        [&] {
            // This path also serves the refused null person, hence the test. Otherwise the record
            // is reset, so the caller does not take old contents for an answer.
            if (person) {
                *person = ZSDK_STD_Person{};
            }
            return ZSDK_STD_Reply{};
        });
}

ZSDK_STD_Reply ZSDK_STD_addPerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person,
                                  std::string text)
{
    return integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, ZSDK_OK,
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            // Both values are this call's own copies and are moved into the backend, so a second
            // run of the lambda would send emptied ones.
            return b.STD_addPerson(r, std::move(person), std::move(text));
        },
        [] { return ZSDK_STD_Reply{}; });
}

ZSDK_STD_Reply ZSDK_STD_editPerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person,
                                   std::string text)
{
    return integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, ZSDK_OK,
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            // Moves its copies as ZSDK_STD_addPerson does, with the same limit of one run.
            return b.STD_editPerson(r, std::move(person), std::move(text));
        },
        [] { return ZSDK_STD_Reply{}; });
}

ZSDK_STD_Reply ZSDK_STD_deletePerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person)
{
    return integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, ZSDK_OK,
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.STD_deletePerson(r, std::move(person)); },
        [] { return ZSDK_STD_Reply{}; });
}

ZSDK_STD_Reply ZSDK_STD_deletePersons(ZSDK_LoginId id, ZSDK_Result* result, int32_t personType,
                                      const ZSDK_STD_Person* persons, int32_t count)
{
    // There is no count to write back, so requireArray is used without its last two arguments. A
    // null list passes when count is 0 or less.
    return integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, requireArray(persons, count),
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            // A negative count gets past requireArray, so it is raised to 0 here: the backend sees
            // -5 as an empty list.
            return b.STD_deletePersons(r, personType, persons, std::max(count, 0));
        },
        [] { return ZSDK_STD_Reply{}; });
}

ZSDK_STD_Reply ZSDK_STD_requestAttendance(ZSDK_LoginId id, ZSDK_Result* result,
                                          ZSDK_STD_AttendanceRecord* records, int32_t* count,
                                          int32_t personType, int32_t pageNumber, int32_t pageSize,
                                          ZSDK_DateTime begin, ZSDK_DateTime end)
{
    int32_t copied = 0;
    const ZSDK_STD_Reply reply = integrator().onPersonDevice<ZSDK_STD_Reply>(
        id, result, requireArray(records, pageSize, count, true),
        [&](BaseSdkInterface& b, ZSDK_Result* r) {
            const StdAttendanceAnswer answer =
                b.STD_requestAttendance(r, personType, pageNumber, pageSize, begin, end);
            // With a pageSize of 50 and 70 records in the answer, the first 50 are copied and
            // *count becomes 50. The limit protects the caller's array, which has room for
            // pageSize entries.
            copied =
                copyOut(answer.records, pageSize, [&](std::size_t i, const ZSDK_STD_AttendanceRecord& a) {
                    records[i].userId = a.userId;
                    records[i].time = a.time;
                    records[i].name = a.name;
                });
            return answer.reply;
        },
        [] { return ZSDK_STD_Reply{}; });
    if (count) {
        *count = copied;
    }
    return reply;
}
