/*
 * Deleters that let unique_ptr release GLib memory with g_free and drop one reference on a GUri or
 * GObject; unique_ptr skips them when the pointer is null.
 */
#pragma once
// Owners of the GLib values the bundle code holds.
#include <glib-object.h>
#include <glib.h>

#include <memory>

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GUriDeleter {
  void operator()(GUri* p) const { g_uri_unref(p); }
};
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;

struct GObjectDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;
