#include "common/console/console.h"
