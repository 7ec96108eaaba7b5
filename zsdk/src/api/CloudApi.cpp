// Exported cloud account functions.
#include "integrator/SdkIntegrator.h"

using zsdk::SdkIntegrator;

// Forwards its pointers unchanged to the shared SdkIntegrator instance, as do the other two
// exports; null handling and filling result are therefore left to that instance.
bool ZSDK_cloud_login(const ZSDK_CloudLoginInfo* request, ZSDK_CloudUserInfo* user, ZSDK_Result* result)
{
    return SdkIntegrator::instance().cloudLogin(request, user, result);
}

bool ZSDK_cloud_getUserDeviceList(ZSDK_CloudUserDeviceList* list, const ZSDK_CloudUserInfo* folder,
                                  ZSDK_Result* result)
{
    return SdkIntegrator::instance().cloudGetUserDeviceList(list, folder, result);
}

// No argument names an account, so what gets logged out depends on state kept behind the shared
// instance.
bool ZSDK_cloud_logout(ZSDK_Result* result)
{
    return SdkIntegrator::instance().cloudLogout(result);
}
