#pragma once
// TObject, the root of the component framework's classes, and TPersistent, the root of
// everything that can copy itself from another object with Assign.

#include <functional>
#include <memory>
#include <new>
#include <string>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  // The class's own name ("TStringList"), taken from the dynamic type.
  [[nodiscard]] std::string ClassName() const;

  // Frees the object; safe on nullptr. Only for objects made with new.
  static void Free(TObject* object) { delete object; }

  // `delete` of an object made with new. While the object is held (a handler of it, or of an
  // object it owns or parents, is running: see TObjectHold), it is only marked for freeing and
  // stays whole; the last release frees it then. Otherwise it is destroyed and freed at once.
  void operator delete(TObject* object, std::destroying_delete_t);
  // The allocation that goes with it: the global one, declared here (and kept out of line) so
  // that every `new` of an object visibly pairs with the class's own delete above; the compiler
  // takes a global new (std::make_unique's) freed by a class's delete for a mismatched pair.
  static void* operator new(std::size_t size);
  // Frees the memory of an object whose constructor raised (a `delete` takes the one above).
  static void operator delete(void* memory);

  // A token that expires when this object is destroyed: the way to hold a link to an object
  // that may be freed first (see TWeak).
  [[nodiscard]] std::weak_ptr<void> LifeToken() const;

 private:
  friend class TObjectHold;
  static void DestroyAndDeallocate(TObject* object);

  mutable std::shared_ptr<void> life_;
  int holds_ = 0;
  bool free_pending_ = false;
};

// Holds on objects (the dispatch guard's tool): a held object is kept whole, and a `delete`
// meanwhile waits for the last release. Holds count, so they nest. Main thread.
class TObjectHold {
 public:
  static void Hold(TObject* Object) { ++Object->holds_; }
  // True when the object was deleted while held and this was its last hold: the caller frees
  // it then with FreeDeferred.
  [[nodiscard]] static bool Release(TObject* Object) { return --Object->holds_ == 0 && Object->free_pending_; }
  // Destroys and frees an object whose holds have ended after it was deleted.
  static void FreeDeferred(TObject* Object) { TObject::DestroyAndDeallocate(Object); }
};

// A link to an object that may be destroyed before the link: Get() answers nullptr then. An
// object deleted while held is still there until its holds end, and Get() answers it.
// The check is only meaningful on the thread that destroys the object.
template <typename T>
class TWeak {
 public:
  TWeak() = default;
  TWeak(T* object) : object_(object), token_(object ? object->LifeToken() : std::weak_ptr<void>{}) {}
  [[nodiscard]] T* Get() const { return token_.expired() ? nullptr : object_; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }

 private:
  T* object_ = nullptr;
  std::weak_ptr<void> token_;
};

// Events are method references that take the sender first.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
 public:
  // Copies Source into this object; a class that cannot take Source asks Source to AssignTo
  // it, and raises EConvertError ("Cannot assign a X to a Y") when neither knows how.
  virtual void Assign(TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest);
};
