// Every record of the typed API client, for code that needs many of them.
#pragma once

#include "pkg/jovixsdk/models/audit.h"
#include "pkg/jovixsdk/models/config.h"
#include "pkg/jovixsdk/models/devurls.h"
#include "pkg/jovixsdk/models/images.h"
#include "pkg/jovixsdk/models/kubernetes.h"
#include "pkg/jovixsdk/models/paged.h"
#include "pkg/jovixsdk/models/providers.h"
#include "pkg/jovixsdk/models/satellites.h"
#include "pkg/jovixsdk/models/users.h"
#include "pkg/jovixsdk/models/workspaces.h"
