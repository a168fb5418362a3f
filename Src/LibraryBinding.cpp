/*
 * Looks up one export of a loaded library by name, and turns a missing export into an Exception
 * naming the function, the library and the loader's reason.
 */
#include "Src/LibraryBinding.h"

#include <dlfcn.h>

#include "platform/core/Exceptions.h"

void* BindFunctionAddress(const std::string& ALibName, void* AHandle, const char* AName) {
  ::dlerror();  // clear a stale message
  void* address = ::dlsym(AHandle, AName);
  if (!address) {
    // Because of the earlier clear, any text here comes from this lookup; without one, the export
    // exists but its address is null.
    const char* reason = ::dlerror();
    throw Exception("Load function " + std::string(AName) + "@" + ALibName +
                    " error: " + (reason ? reason : "the export is a null address"));
  }
  return address;
}
