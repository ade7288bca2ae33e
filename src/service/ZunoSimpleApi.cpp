/*
 * Stores the URL as the API path and the optional default result key.
 */
#include "service/ZunoSimpleApi.h"

ZunoSimpleApi::ZunoSimpleApi(std::string url, std::optional<std::string> defaultKey)
    : apiPath_(std::move(url)), resultKey_(std::move(defaultKey)) {}
