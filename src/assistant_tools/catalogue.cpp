#include "assistant_tools/catalogue.hpp"
