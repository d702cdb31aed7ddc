// Whether the open folder is the program's own source folder, for the developer tools panel:
// loaded with the panel, not with the page.

const OWN_SOURCE_FOLDER = /(?:^|[\\/])Veltrane-Studio(?:[\\/]|$)/i;

/** True when the open folder's path has a component named Veltrane-Studio, in any letter case. */
export function isOwnSourceFolder(root: string | null): boolean {
  return root !== null && OWN_SOURCE_FOLDER.test(root);
}
