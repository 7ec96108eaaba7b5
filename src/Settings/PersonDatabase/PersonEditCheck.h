#pragma once

#include <zsdk/person.h>

// Whether the form's record may go out as the edit of the selected person. The device knows a
// person by the record's key (the card number): an edit whose key is not the selected person's
// would change whoever holds that number, or add a new person, so it is refused. Giving a person
// another number is a delete and an add, each confirmed by the operator.
enum class PersonEditCheck
{
    Send,
    NoSinglePerson,   // not exactly one person selected, or the form has no key
    CardNumberChanged // the form's key is not the selected person's
};

// selected: the one selected person, null when none or several are selected.
PersonEditCheck checkPersonEdit(const ZSDK_STD_Person* selected, const ZSDK_STD_Person& edited);
