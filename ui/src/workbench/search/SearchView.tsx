/** The sidebar's project search. Drawn by the frame; empty until the area is built. */
export function SearchView() {
  return null;
}
