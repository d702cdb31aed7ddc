/*
 * Supplies the page's click listener as text. The script runs its cheap checks first and cancels
 * the click only after the address has parsed and its scheme is in the set, so a link it turns
 * down keeps its normal handling.
 */
#include "shell/link_opener.h"

namespace veltrane::shell {

std::string_view link_opener_script() {
  return R"JS((() => {
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
      (node) => node instanceof Element && (node.localName === "a" || node.localName === "area"),
    );
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.invoke
      .postMessage({ cmd: "shell:open_url", args: { url: url.href } })
      .catch(() => {});
  });
})();
)JS";
}

}  // namespace veltrane::shell
