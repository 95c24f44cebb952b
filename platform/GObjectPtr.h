#pragma once
// RAII for GObject references and signal connections.
#include <glib-object.h>

#include <utility>

// Owns one reference to a GObject.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static GObjectPtr Adopt(T* p) {
    GObjectPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own (a "transfer none" value).
  static GObjectPtr Ref(T* p) {
    if (p) g_object_ref(p);
    return Adopt(p);
  }
  GObjectPtr(const GObjectPtr& o) : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GObjectPtr() { reset(); }
  void reset() {
    if (auto* p = std::exchange(p_, nullptr)) g_object_unref(p);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A weak reference: get() is null once the object has gone.
template <class T>
class GWeakPtr {
 public:
  GWeakPtr() { g_weak_ref_init(&ref_, nullptr); }
  explicit GWeakPtr(T* p) { g_weak_ref_init(&ref_, p); }
  GWeakPtr(const GWeakPtr& o) : GWeakPtr(o.lock().get()) {}
  GWeakPtr& operator=(const GWeakPtr& o) {
    g_weak_ref_set(&ref_, o.lock().get());
    return *this;
  }
  ~GWeakPtr() { g_weak_ref_clear(&ref_); }
  GObjectPtr<T> lock() const {
    return GObjectPtr<T>::Adopt(static_cast<T*>(g_weak_ref_get(const_cast<GWeakRef*>(&ref_))));
  }

 private:
  GWeakRef ref_;
};

// A signal handler connection, disconnected when this object goes (so the
// handler never outlives its receiver) unless the instance went first. The
// weak reference lives on the heap: GLib keeps its address.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : weak_(new GWeakRef), id_(id) {
    g_weak_ref_init(weak_, instance);
  }
  SignalConnection(SignalConnection&& o) noexcept
      : weak_(std::exchange(o.weak_, nullptr)), id_(std::exchange(o.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      weak_ = std::exchange(o.weak_, nullptr);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }
  void disconnect() {
    if (!weak_) return;
    if (GObject* live = static_cast<GObject*>(g_weak_ref_get(weak_))) {
      if (g_signal_handler_is_connected(live, id_)) g_signal_handler_disconnect(live, id_);
      g_object_unref(live);
    }
    g_weak_ref_clear(weak_);
    delete weak_;
    weak_ = nullptr;
    id_ = 0;
  }

 private:
  GWeakRef* weak_ = nullptr;
  gulong id_ = 0;
};
