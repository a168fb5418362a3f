#pragma once
// The menus behind the window layer's menu handles (platform/windowing/MenuHandles.h): handles
// name trees of TMenuItem, and the plain popup window shows them.

namespace detail {
// Registers the menus with the window layer; until then its menu handle calls fail quietly.
// Every program that has components calls it before main (Component.cpp); calling it again
// does nothing new.
void RegisterMenuHandles();
}  // namespace detail
