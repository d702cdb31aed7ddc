// Well-formedness check of an XML document through a DOMParser that the page
// hands in; the engine itself never reaches for a global parser.

/** Tells whether a text is a well-formed XML document. */
export type XmlCheck = (text: string) => boolean;

/** The part of DOMParser the check needs. */
export interface XmlDocumentParser {
  parseFromString(text: string, type: "application/xml"): Document;
}

/**
 * Builds the check on a DOMParser. Parsers report a syntax error by returning
 * a document with a "parsererror" element; its namespace differs between
 * engines, so it is learnt once from a text that is sure to fail, and an
 * element of that name in the user's own namespace does not count.
 */
export function xmlCheckWithParser(parser: XmlDocumentParser): XmlCheck {
  const probe = parser.parseFromString("<", "application/xml");
  const errorNamespace = probe.getElementsByTagName("parsererror")[0]?.namespaceURI ?? null;
  return (text) => {
    if (text === "") return false;
    const doc = parser.parseFromString(text, "application/xml");
    if (doc.documentElement === null) return false;
    const errors =
      errorNamespace === null
        ? doc.getElementsByTagName("parsererror")
        : doc.getElementsByTagNameNS(errorNamespace, "parsererror");
    return errors.length === 0;
  };
}
