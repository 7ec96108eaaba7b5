#pragma once

// The layer's records of the person-database services' answers (list, one person's details, count,
// attendance; a plain reply is ZSDK_STD_Reply): every backend that serves a person database answers
// with these, the exported functions copy them out.

#include "zsdk/person.h"

#include <cstdint>
#include <vector>

// The device's reply and what it returned.
struct StdPersonsAnswer
{
    ZSDK_STD_Reply reply;
    std::vector<ZSDK_STD_Person> persons;
};

struct StdPersonAnswer
{
    ZSDK_STD_Reply reply;
    ZSDK_STD_Person person;
};

struct StdCountAnswer
{
    ZSDK_STD_Reply reply;
    int32_t count = 0;
};

struct StdAttendanceAnswer
{
    ZSDK_STD_Reply reply;
    std::vector<ZSDK_STD_AttendanceRecord> records;
};
