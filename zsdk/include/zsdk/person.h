// Person database of face-recognising devices. These functions take the result as
// their second argument and return the device's answer.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <cstdint>
#include <string>

// Person lists, sent as "PersonType".
enum ZSDK_STD_PersonType : int32_t
{
    ZSDK_STD_PERSON_WHITE_LIST = 2,
    ZSDK_STD_PERSON_VIP = 3,
};

// The device's object "PersonExtension".
struct ZSDK_STD_PersonExtension
{
    std::string PersonCode1;
    std::string PersonCode2;
    std::string PersonCode3;
    std::string PersonReserveName;
    int32_t PersonParam1 = 0;
    int32_t PersonParam2 = 0;
    int32_t PersonParam3 = 0;
    int32_t PersonParam4 = 0;
    int32_t PersonParam5 = 0;
    std::string PersonData1;
    std::string PersonData2;
    std::string PersonData3;
    std::string PersonData4;
    std::string PersonData5;
};

// The device's object "PersonInfo".
struct ZSDK_STD_PersonInfo
{
    std::string PersonId;
    std::string PersonName;
    int32_t Sex = 0; // 0 not given, 1 male, 2 female
    std::string IDCard;
    std::string Nation;
    std::string Birthday;
    std::string Phone;
    std::string Address;
    std::string SaveTime; // read from the device, never sent
    int32_t LimitTime = 0;
    std::string StartTime;
    std::string EndTime;
    std::string Label;
    std::string PersonPhoto; // Base64 JPEG; empty when read without photos
    ZSDK_STD_PersonExtension PersonExtension;
};

struct ZSDK_STD_Person
{
    std::string id; // the same text as PersonInfo.PersonId
    ZSDK_STD_PersonType PersonType = ZSDK_STD_PERSON_WHITE_LIST;
    ZSDK_STD_PersonInfo PersonInfo;
};

// One attendance entry.
struct ZSDK_STD_AttendanceRecord
{
    std::string userId; // "UserID"
    ZSDK_DateTime time;
    std::string name; // "Name"
};

ZSDK_EXTERN_C_BEGIN

// result may be null. Arrays and count pointers are the caller's; a list function copies
// at most pageSize entries into its array (which must hold pageSize entries) and writes
// the number copied to *count. An unknown id gives a zero reply and count 0.

// Number of persons of the type (0 when the call fails). Codes 6, 3, 1.
ZSDK_API int32_t ZSDK_STD_getPersonsCount(ZSDK_LoginId id, ZSDK_Result* result, int32_t personType);
// One page of persons. Codes 5, 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_getPersons(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person* persons,
                                            int32_t* count, int32_t personType, int32_t pageNumber,
                                            int32_t pageSize, int32_t withPhoto);
// One person into *person (empty for an unknown id). Codes 5, 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_getPersonDetails(ZSDK_LoginId id, ZSDK_Result* result,
                                                  ZSDK_STD_Person* person, int32_t personType,
                                                  std::string personId, int32_t withPhoto);
// Adds a person; text is handed to the device unchanged. Codes 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_addPerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person,
                                           std::string text);
// Changes a person. Codes 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_editPerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person,
                                            std::string text);
// Deletes the person of person.PersonType and person.id. Codes 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_deletePerson(ZSDK_LoginId id, ZSDK_Result* result, ZSDK_STD_Person person);
// Deletes count persons of the array (caller's, read during the call). Codes 5, 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_deletePersons(ZSDK_LoginId id, ZSDK_Result* result, int32_t personType,
                                               const ZSDK_STD_Person* persons, int32_t count);
// One page of attendance entries between begin and end. Codes 5, 6, 3, 1.
ZSDK_API ZSDK_STD_Reply ZSDK_STD_requestAttendance(ZSDK_LoginId id, ZSDK_Result* result,
                                                   ZSDK_STD_AttendanceRecord* records, int32_t* count,
                                                   int32_t personType, int32_t pageNumber, int32_t pageSize,
                                                   ZSDK_DateTime begin, ZSDK_DateTime end);

ZSDK_EXTERN_C_END
