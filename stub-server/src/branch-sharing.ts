/** Where an organisation's settings keep the branch sharing choice. */
export const BRANCH_SHARING_SETTINGS_KEY = "branchSharing";
