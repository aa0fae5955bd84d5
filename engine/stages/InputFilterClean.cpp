#include "InputFilterClean.h"
