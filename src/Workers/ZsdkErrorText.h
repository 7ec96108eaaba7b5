#pragma once

#include <QString>

// The translated text shown for a failed device call, chosen by its result code.
QString zsdkErrorText(int resultCode);
// The text id behind zsdkErrorText.
const char* zsdkErrorTextId(int resultCode);
