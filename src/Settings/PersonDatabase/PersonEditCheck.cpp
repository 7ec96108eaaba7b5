/*
 * Compares the form's key with the selected person's; either one missing refuses the edit.
 */
#include "PersonEditCheck.h"

PersonEditCheck checkPersonEdit(const ZSDK_STD_Person* selected, const ZSDK_STD_Person& edited)
{
    if (!selected || edited.id.empty())
        return PersonEditCheck::NoSinglePerson;
    return edited.id == selected->id ? PersonEditCheck::Send : PersonEditCheck::CardNumberChanged;
}
