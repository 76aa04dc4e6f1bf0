#pragma once

// Windows only: what the readers of Windows' networks and firewall share of
// COM: a reference that releases itself, a BSTR that frees itself, and COM
// for the calling thread.

#include "platform/windows_kopf.hpp"
#include "platform/windows_text.hpp"

#include <objbase.h>
#include <oleauto.h>

#include <string>

namespace tarvok::os {

// Holds one reference to a COM interface and releases it.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() { loslassen(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T* operator->() const { return zeiger_; }
    T& operator*() const { return *zeiger_; }
    T* get() const { return zeiger_; }
    explicit operator bool() const { return zeiger_ != nullptr; }
    // For the call that fills it in; what it held is let go first.
    T** ziel() {
        loslassen();
        return &zeiger_;
    }
    void** ziel_void() { return reinterpret_cast<void**>(ziel()); }

private:
    void loslassen() {
        if (zeiger_ != nullptr) {
            zeiger_->Release();
            zeiger_ = nullptr;
        }
    }
    T* zeiger_ = nullptr;
};

// Windows hands an empty string property over as a NULL BSTR.
class Bstr {
public:
    Bstr() = default;
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR* ziel() {
        ::SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    std::wstring breit() const {
        return text_ == nullptr ? std::wstring() : std::wstring(text_, ::SysStringLen(text_));
    }
    std::string utf8() const { return utf8_aus_breit(breit()); }

private:
    BSTR text_ = nullptr;
};

// Initialises COM on this thread (multithreaded) for as long as it lives;
// a thread that has it in the other apartment model (RPC_E_CHANGED_MODE)
// keeps its own, which works as well, and is not uninitialised here.
class ComAufDiesemThread {
public:
    ComAufDiesemThread() : ergebnis_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComAufDiesemThread() {
        if (SUCCEEDED(ergebnis_)) {
            ::CoUninitialize();
        }
    }
    ComAufDiesemThread(const ComAufDiesemThread&) = delete;
    ComAufDiesemThread& operator=(const ComAufDiesemThread&) = delete;

    bool nutzbar() const { return SUCCEEDED(ergebnis_) || ergebnis_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT ergebnis_;
};

} // namespace tarvok::os
