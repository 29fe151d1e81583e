#include "common/files/files.h"
