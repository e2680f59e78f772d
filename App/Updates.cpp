#include "App/Updates.h"
