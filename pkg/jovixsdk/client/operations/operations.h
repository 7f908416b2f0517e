// Every typed operation with its records, and the client that calls them.
#pragma once

#include "pkg/jovixsdk/client/operations/api_keys.h"
#include "pkg/jovixsdk/client/operations/apps.h"
#include "pkg/jovixsdk/client/operations/avatars.h"
#include "pkg/jovixsdk/client/operations/changelog.h"
#include "pkg/jovixsdk/client/operations/client.h"
#include "pkg/jovixsdk/client/operations/config.h"
#include "pkg/jovixsdk/client/operations/devurls.h"
#include "pkg/jovixsdk/client/operations/images.h"
#include "pkg/jovixsdk/client/operations/metrics.h"
#include "pkg/jovixsdk/client/operations/organizations.h"
#include "pkg/jovixsdk/client/operations/providers.h"
#include "pkg/jovixsdk/client/operations/registries.h"
#include "pkg/jovixsdk/client/operations/satellites.h"
#include "pkg/jovixsdk/client/operations/tls.h"
#include "pkg/jovixsdk/client/operations/users.h"
#include "pkg/jovixsdk/client/operations/workspaces.h"
