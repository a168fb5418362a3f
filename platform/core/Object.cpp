#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/core/Exceptions.h"

TObject::~TObject() = default;

namespace {
// Destructors running on this thread through `delete`. A second delete of an object already
// waiting, made from inside one of them, comes from tearing down what holds it (a parent deleting
// its children): it cannot wait any longer. Any other repeated delete is the same request again.
thread_local int t_destroying = 0;
}  // namespace

void TObject::operator delete(TObject* object, std::destroying_delete_t) {
  if (object->holds_ > 0 && !(object->free_pending_ && t_destroying > 0)) {
    object->free_pending_ = true;
    return;
  }
  DestroyAndDeallocate(object);
}

void* TObject::operator new(std::size_t size) { return ::operator new(size); }

void TObject::operator delete(void* memory) { ::operator delete(memory); }

void TObject::DestroyAndDeallocate(TObject* object) {
  // The allocation starts at the most derived object, which is known only before destruction.
  void* memory = dynamic_cast<void*>(object);
  // A handler run by the destructor may hold the object again: its release must not free it twice.
  object->free_pending_ = false;
  ++t_destroying;
  object->~TObject();
  --t_destroying;
  ::operator delete(memory);
}

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // Classes inside a namespace report their last name only.
  auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::weak_ptr<void> TObject::LifeToken() const {
  if (!life_) life_ = std::make_shared<char>(0);
  return life_;
}

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) {
  std::string dest = Dest != nullptr ? Dest->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest);
}
