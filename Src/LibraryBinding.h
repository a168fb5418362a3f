#pragma once
// Binding the entry points of a library loaded at run time: each binding unit (AVCodecStubs,
// AVFormatStubs, …, libsdl) declares one function reference per entry point it uses with
// FFLOADER_DECLARE_REFERENCE and fills them with BindFunction from the module the loader
// (FFmpegLoader.h) has loaded. The binding units need nothing else of the loader, and the loader
// names them in its library table.

#include <string>

// Looks AName up among the exports of AHandle and answers its address; raises Exception with
// "Load function %s@%s error: %s" (name, library file name, system text) when it is absent.
[[nodiscard]] void* BindFunctionAddress(const std::string& ALibName, void* AHandle, const char* AName);

// Stores the export AName of AHandle in AProc (see BindFunctionAddress).
template <typename F>
void BindFunction(const std::string& ALibName, void* AHandle, const char* AName, F& AProc) {
  AProc = reinterpret_cast<F>(BindFunctionAddress(ALibName, AHandle, AName));
}

// Declares one function reference of the exact type of the library's declaration.
#define FFLOADER_DECLARE_REFERENCE(name) inline decltype(&::name) name = nullptr;
