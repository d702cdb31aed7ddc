import { createCommands } from "../state/commands";
import { actions, store } from "./store";

/** The registry of user actions of the one workbench. */
export const commands = createCommands(store, actions);
