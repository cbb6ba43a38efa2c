#pragma once
// A header that goes against the layers twice: signing may not see the project's commands,
// and a portable folder includes no Windows header.

#include <windows.h>

#include "core/text.h"
#include "project/project_commands.h"
