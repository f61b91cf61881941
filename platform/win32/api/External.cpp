#include "platform/win32/api/External.h"

#include "platform/win32/api/WinApi.h"

#include <oleauto.h>

#include <charconv>
#include <cmath>

#include "platform/win32/api/Wide.h"

namespace w32 {
namespace {

std::string NumberText(double value) {
  // A script number's own string form: integers without a fraction, the rest in the shortest
  // form that reads back the same.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buffer[64];
  if (value == 0) return "0";
  if (value == std::trunc(value) && std::fabs(value) < 1e21) {
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
  }
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

// An argument's string form: a string as it is (NUL included), nothing and null as "", a
// boolean and a number as script writes them, anything else (an object) as the automation
// conversion gives it, or "" when it has none.
std::string ArgumentText(const VARIANT& given) {
  const VARIANT* v = &given;
  while (V_VT(v) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(v) != nullptr) v = V_VARIANTREF(v);
  switch (V_VT(v)) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:  // an omitted optional argument
      return "";
    case VT_BSTR:
      return V_BSTR(v) != nullptr ? Narrow({V_BSTR(v), SysStringLen(V_BSTR(v))}) : "";
    case VT_BOOL:
      return V_BOOL(v) != VARIANT_FALSE ? "true" : "false";
    default:
      break;
  }
  VARIANT converted;
  VariantInit(&converted);
  std::string text;
  if (SUCCEEDED(
          VariantChangeTypeEx(&converted, const_cast<VARIANT*>(v), LOCALE_INVARIANT, 0, VT_R8)) &&
      V_VT(v) != VT_DISPATCH && V_VT(v) != VT_UNKNOWN) {
    text = NumberText(V_R8(&converted));
  } else {
    VariantClear(&converted);
    if (SUCCEEDED(VariantChangeTypeEx(&converted, const_cast<VARIANT*>(v), LOCALE_INVARIANT, 0,
                                      VT_BSTR)) &&
        V_BSTR(&converted) != nullptr) {
      text = Narrow({V_BSTR(&converted), SysStringLen(V_BSTR(&converted))});
    }
  }
  VariantClear(&converted);
  return text;
}

class External final : public IDispatch {
 public:
  explicit External(ScriptObject* object) : object_(object) {}

  void Cut() { object_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only the first name is looked at, and only the first identifier written.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (names == nullptr || ids == nullptr || count == 0 || names[0] == nullptr) {
      return E_INVALIDARG;
    }
    if (object_ == nullptr) return E_NOTIMPL;
    const std::optional<int32_t> id = object_->IdOfName(Narrow(names[0]));
    if (!id) return E_NOTIMPL;
    ids[0] = *id;
    return S_OK;
  }
  // Reading a name and calling it are one call: the flags are not looked at.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    if (object_ == nullptr) return E_NOTIMPL;
    std::vector<std::string> args;
    if (params != nullptr && params->rgvarg != nullptr) {
      // Positional arguments come last-first, after the named ones (a property put's value).
      args.reserve(params->cArgs);
      for (UINT i = params->cArgs; i > 0; --i) args.push_back(ArgumentText(params->rgvarg[i - 1]));
    }
    // The object may be cut off while the call runs (the window closes): keep this alive.
    AddRef();
    std::optional<std::string> answer;
    HRESULT hr = object_->Invoke(id, args, &answer);
    if (SUCCEEDED(hr) && answer && result != nullptr) {
      VariantInit(result);
      const std::wstring wide = Widen(*answer);
      BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      if (text == nullptr) {
        hr = E_OUTOFMEMORY;
      } else {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = text;
      }
    }
    Release();
    return hr;
  }

 private:
  ~External() = default;

  LONG refs_ = 1;  // the creator's
  ScriptObject* object_;
};

}  // namespace

void* NewExternal(ScriptObject* object) {
  return static_cast<IDispatch*>(new External(object));
}

void CutExternal(void* external) {
  if (external != nullptr) static_cast<External*>(static_cast<IDispatch*>(external))->Cut();
}

void ReleaseExternal(void* external) {
  if (external != nullptr) static_cast<IDispatch*>(external)->Release();
}

}  // namespace w32
