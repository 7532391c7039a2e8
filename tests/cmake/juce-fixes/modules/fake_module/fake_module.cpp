// the module's source, which includes the header as other code does
#include <fake_module/fake_header.h>
int valueOfTheModule() { return valueOfTheHeader(); }
