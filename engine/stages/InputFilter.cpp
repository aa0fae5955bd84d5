#include "InputFilter.h"
