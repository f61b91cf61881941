// The web-process side of the script object: it installs window.external in the documents of
// pages that have a script object whose security origin that page trusts, resolves names and runs
// calls with the bridge's own dispatch, answers the version queries at once and forwards every
// owner call to the window that owns the page, in call order. Each page has its own setup (script
// object or not, trusted origins), learnt by page id from the program before its first document.
//
// A bare read of API_jihuo, API_success or API_close acts like a call: the read does the work and
// gives a function that does nothing, so `external.API_success;` and `external.API_success()`
// both act exactly once. WD_JAPI and OpenGameWindowNew need their arguments and act when called.
// Arguments are strings, passed whole (NUL included; a lone surrogate becomes U+FFFD); a missing,
// undefined or null argument is the empty string, any other value its JavaScript string form.
#include <JavaScriptCore/JavaScript.h>
#include <jsc/jsc.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Origin.h"
#include "web/CJSDispatch.h"
#include "web/ScriptText.h"

namespace {

struct PageSetup {
  bool scriptObject = false;
  std::vector<std::string> trusted;
};

WebKitWebExtension* gExtension = nullptr;
std::unordered_map<guint64, PageSetup> gPages;  // by page id

// One window.external object of one document. It lives as long as the document's script
// object does and holds its functions weakly: a strong hold would make them roots of the
// collector, and through them the document's whole script world (the object's own prototype
// included), so no document with a script object would ever be collected after it is left.
// A function the page still holds is the one it gets again; WD_JAPI and OpenGameWindowNew are
// properties of the object itself and live with it.
struct External {
  guint64 pageId;
  std::string origin;
  std::array<JSCWeakValue*, 6> functions{};  // by identifier - 1000
};

void FreeExternal(gpointer data) {
  auto* e = static_cast<External*>(data);
  for (JSCWeakValue* f : e->functions) {
    if (f != nullptr) g_object_unref(f);
  }
  delete e;
}

void Forward(guint64 pageId, const std::string& origin, const std::vector<JSCall>& calls) {
  if (calls.empty() || gExtension == nullptr) return;
  WebKitWebPage* page = webkit_web_extension_get_page(gExtension, pageId);
  if (page == nullptr) return;
  for (const JSCall& call : calls) {
    // Each argument travels as bytes with its length: page strings may hold NUL.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("aay"));
    for (const std::string& a : call.args) {
      g_variant_builder_add_value(
          &args, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, a.data(), a.size(), 1));
    }
    WebKitUserMessage* msg = webkit_user_message_new(
        "mrvq.call", g_variant_new("(siaayx)", origin.c_str(), static_cast<gint32>(call.op), &args,
                                   static_cast<gint64>(g_get_monotonic_time())));
    webkit_web_page_send_message_to_view(page, msg, nullptr, nullptr, nullptr);
  }
}

// The whole text of a script string. The engine's own UTF-8 conversion ends at a NUL and stops
// at a lone surrogate; its JSON form escapes both, and TextOfJsonString decodes them.
std::string StringText(JSCValue* s) {
  gchar* json = jsc_value_to_json(s, 0);
  std::optional<std::string> text = json != nullptr ? TextOfJsonString(json) : std::nullopt;
  g_free(json);
  return text.value_or("");
}

std::string ArgumentText(JSCContext* context, JSCValue* v) {
  if (v == nullptr || jsc_value_is_undefined(v) || jsc_value_is_null(v)) return "";
  if (jsc_value_is_string(v)) return StringText(v);
  if (jsc_value_is_object(v)) {
    // An object's string form, as String(value) gives it, may hold the same characters.
    JSCValue* ctor = jsc_context_get_value(context, "String");
    JSCValue* s = jsc_value_is_function(ctor)
                      ? jsc_value_function_call(ctor, JSC_TYPE_VALUE, v, G_TYPE_NONE)
                      : nullptr;
    g_object_unref(ctor);
    std::string out = s != nullptr && jsc_value_is_string(s) ? StringText(s) : "";
    if (s != nullptr) g_object_unref(s);
    return out;
  }
  gchar* text = jsc_value_to_string(v);  // numbers and booleans: plain ASCII
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// A function keeps its own copy of where it came from: page script may hold on to it longer
// than to the object it was read from.
struct FunctionData {
  guint64 pageId;
  std::string origin;
  int id;
};

JSCValue* CallFunction(GPtrArray* args, gpointer data) {
  auto* fd = static_cast<FunctionData*>(data);
  JSCContext* context = jsc_context_get_current();
  if (fd->id != kDispOpenGameWindowNew && fd->id != kDispWdJapi) {
    return jsc_value_new_undefined(context);  // the read already acted
  }
  std::vector<std::string> scriptArgs;
  scriptArgs.reserve(args->len);
  for (guint i = 0; i < args->len; ++i) {
    scriptArgs.push_back(ArgumentText(context, static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  }
  std::optional<std::string> result;
  std::vector<JSCall> calls;
  CJSDispatch::Plan(fd->id, scriptArgs, &result, &calls);
  Forward(fd->pageId, fd->origin, calls);
  if (result) return jsc_value_new_string(context, result->c_str());
  return jsc_value_new_undefined(context);
}

JSCValue* FunctionFor(JSCContext* context, External* e, int id) {
  JSCWeakValue*& slot = e->functions[static_cast<size_t>(id - kDispApiJihuo)];
  if (slot != nullptr) {
    if (JSCValue* alive = jsc_weak_value_get_value(slot)) return alive;
    g_object_unref(slot);
  }
  JSCValue* fn = jsc_value_new_function_variadic(
      context, nullptr, G_CALLBACK(CallFunction), new FunctionData{e->pageId, e->origin, id},
      [](gpointer p) { delete static_cast<FunctionData*>(p); }, JSC_TYPE_VALUE);
  slot = jsc_weak_value_new(fn);
  return fn;
}

JSCValue* GetProperty(JSCClass*, JSCContext* context, gpointer instance, const char* name) {
  auto* e = static_cast<External*>(instance);
  const std::optional<int> id = CJSDispatch::IdOfName(name);
  if (!id || *id == kDispCloseRequest) return nullptr;  // a missing property
  if (*id == kDispApiJihuo || *id == kDispApiSuccess || *id == kDispApiClose) {
    std::optional<std::string> unused;
    std::vector<JSCall> calls;
    CJSDispatch::Plan(*id, {}, &unused, &calls);
    Forward(e->pageId, e->origin, calls);
  }
  return FunctionFor(context, e, *id);
}

gboolean HasProperty(JSCClass*, JSCContext*, gpointer, const char* name) {
  const std::optional<int> id = CJSDispatch::IdOfName(name);
  return id && *id != kDispCloseRequest ? TRUE : FALSE;
}

// The security origin of the document whose window was just cleared, as "scheme://host[:port]",
// or "" for an opaque one (a sandboxed frame, data:): what the document may reach, not the
// address it came from. No page script has run in the new window yet, so the answer is the
// engine's own.
std::string DocumentOrigin(JSCContext* context) {
  JSCValue* value = jsc_context_evaluate(context, "self.origin", -1);
  std::string origin;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    origin = platform::OriginOf(text != nullptr ? text : "");
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  return origin;
}

void WindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                         gpointer) {
  const guint64 pageId = webkit_web_page_get_id(page);
  auto it = gPages.find(pageId);
  // A page the program has not described gets nothing: no script object until it is known.
  if (it == gPages.end() || !it->second.scriptObject) return;

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  const std::string origin = DocumentOrigin(context);
  if (!platform::IsTrustedOrigin(origin, it->second.trusted)) {
    g_object_unref(context);
    return;
  }
  static JSCClassVTable vtable = {GetProperty, nullptr, HasProperty, nullptr, nullptr,
                                  nullptr,     nullptr, nullptr,     nullptr};
  JSCClass* klass = jsc_context_register_class(context, "External", nullptr, &vtable, FreeExternal);
  auto* state = new External{pageId, origin, {}};
  JSCValue* resolver = jsc_value_new_object(context, state, klass);
  // The names pages use as written are plain read-only properties of the object, found without
  // a round through the resolver; every other spelling, and the three names whose reading acts,
  // fall through to the resolver behind it.
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  for (const auto& [name, id] : {std::pair{"WD_JAPI", kDispWdJapi},
                                 std::pair{"OpenGameWindowNew", kDispOpenGameWindowNew}}) {
    JSCValue* fn = FunctionFor(context, state, id);
    jsc_value_object_define_property_data(object, name, static_cast<JSCValuePropertyFlags>(0), fn);
    g_object_unref(fn);
  }
  JSCValue* objectCtor = jsc_context_get_value(context, "Object");
  JSCValue* done = jsc_value_object_invoke_method(objectCtor, "setPrototypeOf", JSC_TYPE_VALUE,
                                                  object, JSC_TYPE_VALUE, resolver, G_TYPE_NONE);
  if (done != nullptr) g_object_unref(done);
  g_object_unref(objectCtor);
  g_object_unref(resolver);
  jsc_context_set_value(context, "external", object);
  g_object_unref(object);
  if (g_getenv("MRVQ_BRIDGE_FLOOR") != nullptr) {
    // For the bridge benchmark only: the cheapest native function the engine can call, to
    // measure the script object against.
    JSCValue* floor = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(+[](GPtrArray*, gpointer) -> JSCValue* {
          return jsc_value_new_string(jsc_context_get_current(), "1");
        }),
        nullptr, nullptr, JSC_TYPE_VALUE);
    jsc_context_set_value(context, "__mrvqFloor", floor);
    g_object_unref(floor);
  }
  g_object_unref(context);
}

gboolean PageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "mrvq.trim") != 0) return FALSE;
  // The documents this page left behind (a reload's previous one, a finished loading burst) are
  // collected now rather than at the engine's next collection, and the free heap pages go back
  // to the system.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef js =
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (js != nullptr) JSGarbageCollect(js);
  ::malloc_trim(0);
  return TRUE;
}

// One page's setup: "(tbas)", its page id, whether it has a script object, its trusted origins.
void StorePageSetup(GVariant* v) {
  guint64 pageId = 0;
  gboolean script = FALSE;
  GVariantIter* origins = nullptr;
  g_variant_get(v, "(tbas)", &pageId, &script, &origins);
  PageSetup setup;
  setup.scriptObject = script == TRUE;
  const char* o = nullptr;
  while (g_variant_iter_loop(origins, "&s", &o)) setup.trusted.emplace_back(o);
  g_variant_iter_free(origins);
  gPages[pageId] = std::move(setup);
}

// The program tells every web process of each page's setup, and when a page is gone.
gboolean ExtensionMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, "mrvq.page") == 0) {
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(tbas)"))) {
      StorePageSetup(params);
    }
    return TRUE;
  }
  if (g_strcmp0(name, "mrvq.page.gone") == 0) {
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(t)"))) {
      guint64 pageId = 0;
      g_variant_get(params, "(t)", &pageId);
      gPages.erase(pageId);
    }
    return TRUE;
  }
  return FALSE;
}

void PageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(PageMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  gExtension = extension;
  // The setups of the pages that live when this process starts.
  auto* variant = const_cast<GVariant*>(data);
  if (variant != nullptr && g_variant_is_of_type(variant, G_VARIANT_TYPE("(a(tbas))"))) {
    GVariant* pages = g_variant_get_child_value(variant, 0);
    const gsize count = g_variant_n_children(pages);
    for (gsize i = 0; i < count; ++i) {
      GVariant* page = g_variant_get_child_value(pages, i);
      StorePageSetup(page);
      g_variant_unref(page);
    }
    g_variant_unref(pages);
  }
  g_signal_connect(extension, "user-message-received", G_CALLBACK(ExtensionMessage), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(PageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(WindowObjectCleared), nullptr);
}
